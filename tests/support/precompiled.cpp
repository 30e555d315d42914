// Builds the precompiled header of tests/support/precompiled.hpp.
