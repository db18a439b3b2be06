// Running a shot.
#pragma once

// Opens and starts the named shot file; 0 on success, -1 on failure.
int ExecuteShot(const char *name);
