// Needs no header: its one function takes nothing and returns 0.
int KestrovaDeclareProbe() { return 0; }
