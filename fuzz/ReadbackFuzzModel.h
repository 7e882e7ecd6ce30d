#pragma once
// The model that the fuzz targets of the readers of analyzer output read into: a small net with a
// cycle, a dead end and a clocked place, built once in the fuzz folder.
#include <cstdlib>
#include <memory>

#include "FilesFuzzSupport.h"
#include "explorer/evolution.h"
#include "explorer/statelist.h"
#include "model/project.h"

namespace torv::fuzz {

inline quvo::explorer::TEvolution& ReadbackModel() {
    struct Built {
        quvo::model::ModelView view;
        quvo::model::ModelContext ctx{Folder(), &view};
        quvo::model::Project project{ctx};
        std::unique_ptr<quvo::explorer::TEvolution> gen;
    };
    static Built* b = [] {
        auto* x = new Built;
        const std::string file = Put("net.xml",
            "<?xml version=\"1.0\"?>\n<FBType Name=\"net\">\n<SNS>\n"
            "<place Name=\"p1\" LocNum=\"1\" Mark=\"1\" Capacity=\"0\" Clock=\"0\"/>\n"
            "<place Name=\"p2\" LocNum=\"2\" Mark=\"0\" Capacity=\"0\" Clock=\"0\"/>\n"
            "<place Name=\"p3\" LocNum=\"3\" Mark=\"0\" Capacity=\"0\" Clock=\"0\"/>\n"
            "<trans Name=\"a\" LocNum=\"1\"/>\n<trans Name=\"b\" LocNum=\"2\"/>\n<trans Name=\"c\" LocNum=\"3\"/>\n"
            "<arc StartPoint=\"p1\" EndPoint=\"a\" TimeValue=\"[1;3]\"/>\n<arc StartPoint=\"a\" EndPoint=\"p2\"/>\n"
            "<arc StartPoint=\"p2\" EndPoint=\"b\"/>\n<arc StartPoint=\"b\" EndPoint=\"p1\"/>\n"
            "<arc StartPoint=\"p1\" EndPoint=\"c\"/>\n<arc StartPoint=\"c\" EndPoint=\"p3\"/>\n"
            "</SNS>\n</FBType>\n");
        x->project.Load(file);
        x->project.Build();
        if (!x->project.IsBuilt()) std::abort();
        x->gen = std::make_unique<quvo::explorer::TEvolution>(*x->project.FlatNet);
        x->gen->PrepareToCheck();
        x->gen->SetHeadState();
        x->gen->StoreHead();
        return x;
    }();
    return *b->gen;
}

} // namespace torv::fuzz
