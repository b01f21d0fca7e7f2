#include "archivo_nuevo.h"
#include "arranque.h"

int main(int argc, char** argv) {
    cards::borrar_temporales_al_interrumpir();
    return app::main(argc, argv);
}
