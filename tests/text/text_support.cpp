// Helpers of the text tests.
#include "text_support.h"
