// The application shell: mode selection, tray, daily scheduler, hiding,
// showing and shut-down. These handlers are bound now; what they do arrives
// with the tray and the scheduler.

#include "form_main.h"

void TFormMain::RadioButton1Click() {}
void TFormMain::RadioButton2Click() {}
void TFormMain::Timer2Timer() {}
void TFormMain::Suspend1Click() {}
void TFormMain::Properties1Click() {}
void TFormMain::PopupMenu1Popup() {}
void TFormMain::Button4Click() {}
void TFormMain::Shutdown1Click() {}
void TFormMain::ShutDown3Click() {}
