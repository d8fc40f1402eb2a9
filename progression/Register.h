// Makes the level outcome component classes known to scene files by name.
#pragma once

void registerProgressionClasses();
