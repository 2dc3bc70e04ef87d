// Keeps the core library non-empty until the first stage lands.
namespace muldo {}
