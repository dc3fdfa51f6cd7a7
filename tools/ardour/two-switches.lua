-- (b) Two program changes 2 ms apart through the host's program parameter (Ardour's preset
-- loading), TRIALS times: 600 ms later every host control must show the second program's value,
-- as after a lone change to that program. Prints one line per wrong trial and a summary.
dofile (os.getenv ("VORN_TOOLS") .. "/common.lua")
start_engine ()
local s = create_session (os.getenv ("VORN_DIR"), os.getenv ("VORN_NAME"), 48000)
local tl = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
	false, ARDOUR.PluginInfo (), nil, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local route = tl:front ()
route:add_processor_by_index (ARDOUR.LuaAPI.new_plugin (s, "Vorn", ARDOUR.PluginType.VST3, ""), 0, nil, true)
wait_ms (300)
local insert = vorn_insert (s)
local p = insert:plugin (0)
local n = p:parameter_count ()

-- Ardour names its presets for the plug-in's programs by the class identifier and the number.
local function preset (k)
	return p:preset_by_uri (string.format ("VST3-P:ABCDEF019182FAEB5461766B566F726E:%04d", k))
end
local function controls ()
	local t = {}
	for i = 0, n - 1 do t[i] = control_value (insert, i) end
	return t
end

local first, count = 20, 10
local reference = {}
for k = first, first + count do
	p:load_preset (preset (k))
	wait_ms (600)
	reference[k] = controls ()
end

local trials, wrong = tonumber (os.getenv ("TRIALS") or "100"), 0
for t = 1, trials do
	local a = first + (t - 1) % count
	p:load_preset (preset (a))
	wait_ms (2)
	p:load_preset (preset (a + 1))
	wait_ms (600)
	local now, off = controls (), 0
	for i = 0, n - 1 do
		if math.abs (now[i] - reference[a + 1][i]) > 1e-6 then off = off + 1 end
	end
	if off > 0 then wrong = wrong + 1; print ("trial", t, a, a + 1, "controls off", off) end
end
print ("trials", trials, "wrong", wrong)
s:save_state ("", false, false, false, false, false)
close_session ()
