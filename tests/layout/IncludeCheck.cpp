// Compiled with the include paths of one folder, to show which headers that folder can reach.
#include CHECKED_HEADER
