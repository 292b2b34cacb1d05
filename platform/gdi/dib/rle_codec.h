// The run-length codec is public (programs that convert DIBs themselves use it too).
#pragma once

#include "platform/dib_rle.h"
