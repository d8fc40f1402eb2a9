// Makes the sound layer's component classes known to scene files by name.
#pragma once

void registerShellClasses();
