// The game's short sounds, one function each, named after the sound they make.
#pragma once

#include "tools/soundgen/Synth.h"

namespace soundgen::fx {

Buffer click();
Buffer softPop();
Buffer doubleClick();
Buffer winFanfare();
Buffer star(int which);  // 1..3, rising
Buffer failStinger();
Buffer bowDraw();
Buffer arrowWhoosh();
Buffer missBuzz();
Buffer boardThud();
Buffer groundThump();
Buffer scoreBlip();
Buffer centreChime();
Buffer fruitSquelch();
Buffer grapeSquelch();
Buffer carHorn();
Buffer engineHum(double baseHz, double revRise, std::uint64_t seed);
Buffer coins();
Buffer boatMotor();
Buffer lowArrowTick();
Buffer parachuteFlutter();
Buffer potShatter();
Buffer windmill();
Buffer coinPing();
Buffer propeller();

}  // namespace soundgen::fx
