// The application shell: daily scheduler, hiding, showing and shut-down.
// These handlers are bound now; what they do arrives with the scheduler.

#include "form_main.h"

void TFormMain::Timer2Timer() {}
void TFormMain::Properties1Click() {}
void TFormMain::PopupMenu1Popup() {}
void TFormMain::Button4Click() {}
void TFormMain::Shutdown1Click() {}
void TFormMain::ShutDown3Click() {}
