// Must not compile: core code links Qt Core alone.
#include <QWidget>
