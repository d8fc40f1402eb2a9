// Makes the level-play component classes known to scene files by name.
#pragma once

// Safe to call more than once.
void registerGameplayClasses();
