#pragma once

// Small diagrams made with the model's own classes, for the seeds of the file readers.

class TZkSrcContainer;

// Blocks with pins and parameters, a primitive with a skill, a hook, labels, conduits wired to
// them, a text box; with `macroPins` also a macro input and output wired into the circuit.
void FillSampleDiagram(TZkSrcContainer& container, bool macroPins);
