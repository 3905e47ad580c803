// dazovu-cli: download, inspect, draw, export and upload flights from a terminal.
#include "cli.h"

int main(int argc, char** argv)
{
    return dzcli::Main(argc, argv);
}
