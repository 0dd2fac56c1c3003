/*
 * Runs WinMain with its default options; its result becomes the exit code.
 */
#include "app/shell.h"

int main() { return WinMain(); }
