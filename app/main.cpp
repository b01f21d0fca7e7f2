/*
 * Calls borrar_temporales_al_interrumpir before app::main, whose result becomes the exit code.
 */
#include "arranque.h"
#include "sistema/archivo_nuevo.h"

int main(int argc, char** argv) {
    cards::borrar_temporales_al_interrumpir();
    return app::main(argc, argv);
}
