// The program's entry: hands over to the window layer, which never returns.
#include "ui/startup/application.h"

int main(int argc, char** argv) {
    runApplication(argc, argv);
}
