// Makes the level-play component classes known to scene files by name.
#pragma once

void registerGameplayClasses();
