//# allFunctionsCalledOnLoad
// The line above must open the script: it asks the browser to compile the script's functions while the script
// loads, on a thread of its own, rather than each on the page's thread when it is first called. Most of them
// run before the title page is shown.
