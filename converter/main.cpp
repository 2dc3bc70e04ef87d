/*
 * Hands the command line to ConverterMain and returns its exit code.
 */
#include "converter_main.h"

int main(int argc, char** argv) { return muldo::ConverterMain(argc, argv); }
