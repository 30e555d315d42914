// The application's own header, in a folder named like one of the library's:
// with this folder first on the include path, no library header may reach it.
#pragma once
#error "a library header included the application's model/options.hpp"
