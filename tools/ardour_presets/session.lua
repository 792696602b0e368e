-- Run by run.sh in Ardour's Lua session tool (ardour7-lua), on the Dummy
-- audio backend: makes a session with one MIDI track holding the plug-in,
-- saves the two user presets, and then either
--   PL_STEP=prepare  saves the session, for Ardour's window to open, or
--   PL_STEP=loads    loads the presets in turn, no editor open, reading
--                    Ardour's modified mark at each check, and prints the
--                    RESULT line.
local L = dofile (os.getenv ("PL_TOOL") .. "/loads.lua")

AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (L.setting ("PL_DIR"), L.setting ("PL_NAME"), 48000), "no session")

local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
local audio = ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2)
local track = Session:new_midi_track (midi, audio, true, ARDOUR.PluginInfo (), nil, nil, 1, "Synth",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local kind = L.setting ("PL_TYPE") == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local proc = ARDOUR.LuaAPI.new_plugin (Session, L.setting ("PL_PLUGIN"), kind, "")
assert (not proc:isnil (), "Ardour does not know the plug-in " .. L.setting ("PL_PLUGIN"))
track:add_processor_by_index (proc, 0, nil, true)
local plug = proc:to_insert ():plugin (0)
-- What the plug-in tells the host of its first state comes before the values.
ARDOUR.LuaAPI.usleep (2000000)

-- The values reach the plug-in through the blocks the engine plays.
local specs = { L.setting ("PL_PRESET_A"), L.setting ("PL_PRESET_B") }
for n = 1, 2 do
  L.set (proc, specs[n])
  ARDOUR.LuaAPI.usleep (500000)
  assert (L.took (proc, specs[n]), "the plug-in did not take the values of " .. L.names[n])
  plug:save_preset (L.names[n])
end

if L.setting ("PL_STEP") == "prepare" then
  Session:save_state ("", false, false, false, false, false)
  close_session ()
  return
end

local t = L.tally ()
local checks = L.checks ()
for i = 1, tonumber (L.setting ("PL_LOADS", "10")) do
  local n = (i - 1) % 2 + 1
  local ok = L.load (proc, n)
  local t0 = ARDOUR.LuaAPI.monotonic_time ()
  local line = string.format ("load %d %s (%s):", i, L.names[n], ok and "loaded" or "refused")
  for _, s in ipairs (checks) do
    while ARDOUR.LuaAPI.monotonic_time () - t0 < s * 1000000 do ARDOUR.LuaAPI.usleep (20000) end
    local m = L.marked ()
    if m then t.marked[s] = t.marked[s] + 1 end
    line = line .. string.format (" %ds %s", s, m and "*" or "-")
  end
  if not L.took (proc, specs[n]) then t.untaken = t.untaken + 1 end
  t.loads = t.loads + 1
  print (line)
end
print (L.result (t, "no editor open"))
close_session ()
