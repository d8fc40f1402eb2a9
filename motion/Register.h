// Makes the motion component classes (path follower, target and scenery motions) known to
// scene files by name.
#pragma once

void registerMotionClasses();
