// The framework's namespace, which every public header declares.
#pragma once

namespace gatewright {}
