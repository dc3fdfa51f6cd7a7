-- (c) Selects program 5, then sends MIDI program changes 7, 45 and 38 to the track and prints the program that the
-- plug-in's saved state names after each (the session is saved each time).
dofile (os.getenv ("VORN_TOOLS") .. "/common.lua")
start_engine ()
local s = create_session (os.getenv ("VORN_DIR"), os.getenv ("VORN_NAME"), 48000)
local tl = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
	false, ARDOUR.PluginInfo (), nil, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local route = tl:front ()
route:add_processor_by_index (ARDOUR.LuaAPI.new_plugin (s, "Vorn", ARDOUR.PluginType.VST3, ""), 0, nil, true)
wait_ms (300)
-- Program 5 first, so that a change to program 0 shows.
local p = vorn_insert (s):plugin (0)
p:load_preset (p:preset_by_uri ("VST3-P:ABCDEF019182FAEB5461766B566F726E:0005"))
wait_ms (300)
local mt = route:to_track ():to_midi_track ()
for _, pgm in ipairs ({7, 45, 38}) do
	local msg = C.ByteVector ()
	msg:add ({0xc0, pgm})
	mt:write_immediate_event (Evoral.EventType.MIDI_EVENT, msg:size (), msg:to_array ())
	wait_ms (500)
	s:save_state ("", false, false, false, false, false)
	print ("sent", pgm)
	os.execute ("python3 " .. os.getenv ("VORN_TOOLS") .. "/saved-program.py " .. os.getenv ("VORN_DIR") .. "/" .. os.getenv ("VORN_NAME") .. ".ardour")
end
close_session ()
