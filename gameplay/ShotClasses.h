// Makes the shot's component classes (aim, bow, arrow, boards, time-up volume) known to scene
// files by name.
#pragma once

// Safe to call more than once.
void registerShotClasses();
