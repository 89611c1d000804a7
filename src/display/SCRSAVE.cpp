// The screen save around the sysop's chat and shell. The console model holds
// one page; the page and the copy speed of the PC adapter have no meaning here.
#include "display/SCRSAVE.h"

namespace gatewright {

void SCRSAVE(Door& d, ScreenImage& buffer) { buffer = d.screen.Save(); }

}  // namespace gatewright
