#pragma once

// The pre-compiler's private state, for the tests that build node lists by hand or count walks.

#include "compiler/precompiler.h"

#include <memory>
#include <vector>

class TPreCompilerTestAccess {
public:
    static std::vector<std::unique_ptr<TZkNode>>& Nodes(TPreCompiler& p) { return p.m_nodes; }
    static bool Merge(TPreCompiler& p) { return p.MergeNodes(); }
    static void ShareWalks(TPreCompiler& p, bool share) { p.m_shareWalks = share; }
    static int Walks(const TPreCompiler& p) { return p.m_walks; }
    static bool BuiltTwice(const TPreCompiler& p) { return p.m_shareWalks && !p.m_sharingThisRun; }
};
