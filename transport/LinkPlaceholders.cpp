// Every link is built now (transport/*Link.cpp); nothing is left to stand in for. This
// file can be removed.
#include "transport/Links.h"
