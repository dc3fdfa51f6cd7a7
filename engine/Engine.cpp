// Compiles the engine's umbrella header on its own, so that every engine header stays self-contained.
#include "Engine.h"
