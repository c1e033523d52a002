// The one translation unit that compiles Asio's and its TLS layer's out-of-line code; every other file
// sees only the declarations (BOOST_ASIO_SEPARATE_COMPILATION is a global definition).
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
