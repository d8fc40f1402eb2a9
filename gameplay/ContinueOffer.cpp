// The provided opener of the continue offer.
#include "gameplay/ContinueOffer.h"

namespace ContinueOffer {

namespace {
Opener opener = nullptr;
}

void provide(Opener o) {
  opener = o;
}

bool open() {
  return opener && opener();
}

}  // namespace ContinueOffer
