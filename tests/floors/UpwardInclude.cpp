// Built by the floor check only, once per case: a source of a lower floor that includes the header
// KESTROVA_UPWARD_HEADER of a higher floor (or of its neighbour on the same floor). The build must
// refuse it.
#include KESTROVA_UPWARD_HEADER

int kestrovaUpwardIncludeProbe() { return 0; }
