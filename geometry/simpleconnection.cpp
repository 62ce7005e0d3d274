/*
 * Builds a labelled segment by copying both end points and the text into itself.
 */
#include "geometry/simpleconnection.h"

SimpleConnection::SimpleConnection() : first(), second(), label() {}

SimpleConnection::SimpleConnection(Cartesian const& f, Cartesian const& s, std::string const& l)
    : first(f), second(s), label(l) {}

SimpleConnection::~SimpleConnection() {}
