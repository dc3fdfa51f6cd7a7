-- (a) Reopens the session and prints what the host's control shows for Filter 1 Cutoff.
dofile (os.getenv ("VORN_TOOLS") .. "/common.lua")
start_engine ()
local s = load_session (os.getenv ("VORN_DIR"), os.getenv ("VORN_NAME"))
assert (s)
wait_ms (600)
local insert = vorn_insert (s)
print ("cutoff", control_value (insert, param_index (insert, "Filter 1 Cutoff")))
close_session ()
