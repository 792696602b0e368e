-- The preset loads in Ardour's own window: run.sh installs this as a Lua
-- callback hook of Ardour's (the user's ui_scripts file), called on Ardour's
-- GUI thread with every tenth of a second. It never waits inside a call:
-- between calls the GUI thread runs on, and with it the plug-in's editor,
-- which runs on the run loop Ardour gives it. It waits PL_SETTLE seconds
-- for the session and the editor to come up, loads the presets in turn, reads
-- Ardour's modified mark at each check, and writes one line a load and then
-- the RESULT line to PL_RESULT. With PL_DRAG set (run.sh --drag), after each
-- load's checks it asks run.sh for a drag on the editor (a "DRAG n" line) and,
-- once run.sh has made it (PL_DRAGGED holds n), reads the mark again.
-- Ardour runs its hooks without dofile: the shared functions are read and
-- compiled here.
local source = assert (io.open (os.getenv ("PL_TOOL") .. "/loads.lua"))
local L = load (source:read ("a"), "loads.lua") ()
source:close ()
local settle = tonumber (L.setting ("PL_SETTLE", "20"))
local loads = tonumber (L.setting ("PL_LOADS", "10"))
local how = L.setting ("PL_HOW", "in Ardour's window")
local checks = L.checks ()
local gap = checks[#checks] + 1
local specs = { L.setting ("PL_PRESET_A"), L.setting ("PL_PRESET_B") }
local t = L.tally ()
local start, proc, i, t0, check, line, finished = nil, nil, 0, nil, 0, "", false
local drag = L.setting ("PL_DRAG", "") ~= ""
local dragAsked, dragSeen = 0, nil  -- the last drag asked for; when run.sh's was seen made

-- How many drags run.sh has made (the number it wrote last), 0 before any.
local function dragsMade ()
  local f = io.open (L.setting ("PL_DRAGGED"))
  if not f then return 0 end
  local n = tonumber (f:read ("a")) or 0
  f:close ()
  return n
end

local function write (text)
  local f = assert (io.open (L.setting ("PL_RESULT"), "a"))
  f:write (text, "\n")
  f:close ()
end

local function step (now)
  if not proc then proc = L.plugin (Session:route_by_name ("Synth")) end
  if drag and check > #checks and dragAsked == i and i > 0 and line ~= "" then
    -- The mark 2 s after run.sh's drag, then the load's line.
    if dragsMade () < i then return end
    dragSeen = dragSeen or now
    if now - dragSeen < 2 then return end
    local m = L.marked ()
    if m then t.dragMarked = t.dragMarked + 1 end
    write (line .. string.format (" drag %s", m and "*" or "-"))
    line, dragSeen, t0 = "", nil, now - gap
    return
  end
  if t0 == nil or (check > #checks and now - t0 >= gap) then
    if i == loads then
      write (L.result (t, how))
      finished = true
      return
    end
    i = i + 1
    local n = (i - 1) % 2 + 1
    local ok = L.load (proc, n)
    t0, check = now, 1
    line = string.format ("load %d %s (%s):", i, L.names[n], ok and "loaded" or "refused")
    return
  end
  if check <= #checks and now - t0 >= checks[check] then
    local m = L.marked ()
    if m then t.marked[checks[check]] = t.marked[checks[check]] + 1 end
    line = line .. string.format (" %ds %s", checks[check], m and "*" or "-")
    check = check + 1
    if check > #checks then
      if not L.took (proc, specs[(i - 1) % 2 + 1]) then t.untaken = t.untaken + 1 end
      t.loads = t.loads + 1
      if drag then
        dragAsked = i
        write ("DRAG " .. i)
      else
        write (line)
      end
    end
  end
end

-- Ardour calls hooks on its GUI thread from inside its own signals too, some
-- of which the session's save raises while it holds its lock: a call that
-- comes while the last one runs returns at once.
local busy = false

return function (...)
  if finished or busy then return end
  local now = ARDOUR.LuaAPI.monotonic_time () / 1e6
  if not start then start = now end
  if now - start < settle then return end
  busy = true
  local ok, err = pcall (step, now)
  busy = false
  if not ok then
    write ("ERROR " .. tostring (err))
    finished = true
  end
end
