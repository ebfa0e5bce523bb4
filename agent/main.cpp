// PardleAgent: the panel agent, and its two child modes ("--measure", "--leftovers").
#include "agent/tray/AgentProgram.h"

int main(int argc, char** argv) {
    return agent::runAgent(argc, argv);
}
