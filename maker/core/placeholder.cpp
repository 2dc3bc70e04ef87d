// Keeps the core library non-empty until the first module lands.
namespace tovik {}
