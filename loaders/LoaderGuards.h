#pragma once
// What every loader checks before it starts a load.

class CWnd;

// While a log file plays back its replies reach the loaders' subscriptions like the receiver's,
// so a replayed "[PING]" or an acknowledgement could steer a real load: a load is refused then,
// with a message box owned by the window. True when it was refused.
bool RefuseLoadWhilePlayingBack(CWnd& owner);
