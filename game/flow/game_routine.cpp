#include "game/flow/game_routine.h"

// The play is not there yet: a start returns to the title at once.
int RunGame() { return 0; }
