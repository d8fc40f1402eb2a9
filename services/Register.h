// Makes the ad layer's component classes known to scene files by name, and gives the pages
// below it their way to ask for ads.
#pragma once

void registerServicesClasses();
