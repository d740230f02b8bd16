#pragma once

// jsonString and oneLine are public (velquin/ResultText.h): velquin-cli uses them too.
#include "velquin/ResultText.h"
