// TEMPORARY stand-in until the theme lands.
#pragma once
inline void appliquerTheme() {}
