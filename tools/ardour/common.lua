-- Shared by the Ardour checks: the dummy backend, the Vorn instance on the session's one track and
-- its controls by name. Run through ardour7-lua (the headless session tool).
function start_engine ()
	assert (AudioEngine:set_backend ("None (Dummy)", "", ""))
	AudioEngine:set_sample_rate (48000)
	AudioEngine:set_buffer_size (256)
	assert (AudioEngine:start (false) == 0)
end

function wait_ms (ms)
	ARDOUR.LuaAPI.usleep (ms * 1000)
end

function vorn_insert (session)
	for r in session:get_routes ():iter () do
		local i = 0
		while true do
			local proc = r:nth_plugin (i)
			if proc:isnil () then break end
			if proc:display_name () == "Vorn" then return proc:to_insert () end
			i = i + 1
		end
	end
	return nil
end

function param_index (insert, label)
	local plug = insert:plugin (0)
	for i = 0, plug:parameter_count () - 1 do
		if plug:parameter_label (i) == label then return i end
	end
	return -1
end

function control_value (insert, index)
	local value, ok = ARDOUR.LuaAPI.get_plugin_insert_param (insert, index, true)
	return value
end
