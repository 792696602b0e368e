-- The preset loads run.sh makes in Ardour, as functions shared by the two ways
-- it drives Ardour: session.lua (the Lua session tool, no editor) and
-- gui_hook.lua (Ardour's own window, the plug-in's editor open).
--
-- Settings come from the environment run.sh sets:
--   PL_DIR, PL_NAME   the session's folder and name
--   PL_PLUGIN, PL_TYPE  the plug-in's name and type ("VST3" or "LV2")
--   PL_PRESET_A, PL_PRESET_B  the values of the two user presets, as
--                     "Label=value;Label=value" (parameter labels as Ardour
--                     shows them; values as the parameter's own)
--   PL_LOADS          how many loads, switching preset each time
--   PL_CHECKS         the seconds after each load at which the mark is read,
--                     as "1,3,8"
local L = {}

function L.setting (name, default)
  local v = os.getenv (name)
  if v == nil or v == "" then
    assert (default ~= nil, "run.sh did not set " .. name)
    return default
  end
  return v
end

L.names = { "EmberA", "EmberB" }

function L.checks ()
  local t = {}
  for s in string.gmatch (L.setting ("PL_CHECKS", "1,3,8"), "[^,]+") do t[#t + 1] = tonumber (s) end
  return t
end

-- The preset values as { {label, value}, ... }, in the order given.
function L.values (spec)
  local t = {}
  for pair in string.gmatch (spec, "[^;]+") do
    local label, value = string.match (pair, "^(.-)=(.+)$")
    t[#t + 1] = { label, tonumber (value) }
  end
  return t
end

-- The plug-in's parameter index for a label Ardour shows.
function L.index (proc, label)
  local plug = proc:to_insert ():plugin (0)
  for i = 0, plug:parameter_count () - 1 do
    local _, _, pd = ARDOUR.LuaAPI.plugin_automation (proc, i)
    if pd and pd.label == label then return i end
  end
  error ("no parameter labelled " .. label)
end

function L.set (proc, spec)
  for _, lv in ipairs (L.values (spec)) do
    ARDOUR.LuaAPI.set_processor_param (proc, L.index (proc, lv[1]), lv[2])
  end
end

-- Whether the first value of the preset is the plug-in's now.
function L.took (proc, spec)
  local first = L.values (spec)[1]
  local now = ARDOUR.LuaAPI.get_processor_param (proc, L.index (proc, first[1]))
  return math.abs (now - first[2]) < 1e-4
end

function L.plugin (route)
  local proc = route:nth_plugin (0)
  assert (not proc:isnil (), "the track has no plug-in")
  return proc
end

-- Ardour's mark that the loaded preset was changed since (the "*" its
-- plug-in window shows beside the preset's name), as the session file keeps
-- it: saved, then read back.
function L.marked ()
  local dir, name = L.setting ("PL_DIR"), L.setting ("PL_NAME")
  Session:save_state ("", false, false, false, false, false)
  local f = assert (io.open (dir .. "/" .. name .. ".ardour"))
  local xml = f:read ("a")
  f:close ()
  return string.match (xml, 'parameter%-changed%-since%-last%-preset="([^"]*)"') == "1"
end

-- Loads preset n (1 or 2) as the plug-in window's preset menu does.
function L.load (proc, n)
  local plug = proc:to_insert ():plugin (0)
  local preset = plug:preset_by_label (L.names[n])
  assert (preset, "no preset " .. L.names[n])
  return plug:load_preset (preset)
end

-- A tally of the loads, and the line run.sh reads.
function L.tally ()
  local t = { marked = {}, untaken = 0, loads = 0, lines = {}, dragMarked = 0 }
  for _, s in ipairs (L.checks ()) do t.marked[s] = 0 end
  return t
end

function L.result (t, how)
  local parts = {}
  for _, s in ipairs (L.checks ()) do parts[#parts + 1] = string.format ("%ds=%d", s, t.marked[s]) end
  local drags = ""
  if L.setting ("PL_DRAG", "") ~= "" then
    drags = string.format ("; marked modified after the drag (%s) that followed: %d", L.setting ("PL_DRAG"), t.dragMarked)
  end
  return string.format ("RESULT %s %s: %d loads, marked modified at %s; loads whose values did not arrive: %d%s",
    L.setting ("PL_PLUGIN"), how, t.loads, table.concat (parts, " "), t.untaken, drags)
end

return L
