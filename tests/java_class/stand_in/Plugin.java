// Plugin.java - a stand-in for the browser's peer class netscape.plugin.Plugin, enough to
// construct a Simple in the JDK's JVM for the test (the browser brings its own).
package netscape.plugin;

public class Plugin {
    public Plugin() {
    }
}
