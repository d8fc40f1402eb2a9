// Makes the level outcome component classes known to scene files by name.
#pragma once

// Safe to call more than once.
void registerProgressionClasses();
