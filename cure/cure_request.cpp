#include "cure/cure_request.h"

// Placeholder until the cures land.
void OnDblclkResults() {}
